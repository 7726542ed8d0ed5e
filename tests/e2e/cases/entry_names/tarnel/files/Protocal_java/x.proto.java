package ;
/**
由 x.proto.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Doubled {
   public int x;
 }

