package ;
/**
由 .proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Nameless {
   public int x;
 }

