package names;
/**
由 a.b.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Dotted {
   public int x;
 }

