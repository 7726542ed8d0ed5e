package 
/**
由 ITEM.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type ITEM struct {
  id   int32
 }

