package ;
/**
由 b.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class B {
   public int y;
 }

