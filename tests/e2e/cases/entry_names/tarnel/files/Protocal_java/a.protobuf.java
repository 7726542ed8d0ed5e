package ;
/**
由 a.protobuf.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Buf {
   public int x;
 }

