package 
/**
由 good.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Good struct {
  id   int32
 }

