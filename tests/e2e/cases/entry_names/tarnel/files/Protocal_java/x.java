package ;
/**
由 x.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Single {
   public int x;
 }

