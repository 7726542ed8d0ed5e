package shop;
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Colour of a light]
 enum Color {
  RED(0),
  GREEN(1),
 	;
 
 private final int code;
 // 构造器
 Color(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 class Item {
   public int id;
   public String name;
   public Boolean active;
   public Detail detail;
 }

