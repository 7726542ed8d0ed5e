package 
/**
由 ..proto 文件生成 ...
author:kovar  2024.11.27
*/
 type DotDot struct {
  x   int32
 }

