printf 'not a folder' > Protol
