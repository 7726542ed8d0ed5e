" Writes the quickfix list, as Vim has it now, to quickfix.tsv in the
" current folder: for each valid entry, its file, line and column as Vim read
" them and what the line holds from where :cc puts the cursor on; for each
" other line of the log, the text alone.
set nomore hidden
let s:out = []
let s:n = 0
for s:e in getqflist()
  let s:n += 1
  if !s:e.valid
    call add(s:out, "text\t" . s:e.text)
    continue
  endif
  execute 'cc ' . s:n
  call add(s:out, join(['entry', bufname(s:e.bufnr), s:e.lnum, s:e.col, getline('.')[col('.') - 1 :]], "\t"))
endfor
call writefile(s:out, 'quickfix.tsv')
