package 
/**
由 other.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Other struct {
  id   int32
 }

