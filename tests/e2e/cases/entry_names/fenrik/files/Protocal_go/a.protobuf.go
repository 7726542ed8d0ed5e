package 
/**
由 a.protobuf.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Buf struct {
  x   int32
 }

