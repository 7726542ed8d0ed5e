package ;
/**
由 item.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class item {
   public int id;
 }

