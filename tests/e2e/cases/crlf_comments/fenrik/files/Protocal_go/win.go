package crlf
/**
由 win.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ first line   second]
 type Mode int32
 const (
  ON Mode = 1
  )

 //[ block    text ]
 type Other int32
 const (
  X Other = 0
  )

