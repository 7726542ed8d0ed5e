package 
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Order struct {
  id   int32
  note   string
 }

