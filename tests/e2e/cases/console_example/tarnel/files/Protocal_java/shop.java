package ;
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 class Order {
   public int id;
   public String note;
 }

