package 
/**
由 x.proto.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Doubled struct {
  x   int32
 }

