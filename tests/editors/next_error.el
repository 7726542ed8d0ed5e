;;; Runs a program as a user's M-x compile does, in the current folder, then
;;; visits each failure with next-error, as C-x ` does, until there is none:
;;; for each, the file (from the current folder), line, column in characters
;;; and what the line holds from point on go to next-error.tsv, a line each,
;;; and the compilation buffer to compilation.txt.
;;; PROTOGEN_COMPILE in the environment is the Lisp that starts the run and
;;; gives its buffer: (compile "tarnel"), or a recipe's own command.
(require 'compile)
(let ((dir default-directory)
      (visited nil)
      (buffer nil))
  (add-hook 'next-error-hook
            (lambda ()
              (push (format "%s\t%d\t%d\t%s" (file-relative-name (buffer-file-name) dir)
                            (line-number-at-pos) (1+ (- (point) (line-beginning-position)))
                            (buffer-substring-no-properties (point) (line-end-position)))
                    visited)))
  (setq buffer (eval (car (read-from-string (getenv "PROTOGEN_COMPILE")))))
  (while (get-buffer-process buffer)
    (accept-process-output nil 0.1))
  (condition-case nil
      (progn (first-error) (while t (next-error)))
    (user-error nil))
  (with-current-buffer buffer
    (write-region nil nil (expand-file-name "compilation.txt" dir)))
  (with-temp-file (expand-file-name "next-error.tsv" dir)
    (dolist (line (nreverse visited)) (insert line "\n"))))
