package 
/**
由 b.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type B struct {
  y   int32
 }

