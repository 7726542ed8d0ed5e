package demo;
/**
由 order.proto 文件生成 ...
author:kovar  2024.11.27
*/
 enum Kind {
  KIND_A(0),
 	;
 
 private final int code;
 // 构造器
 Kind(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 enum Mode {
  MODE_A(0),
  MODE_B(1),
 	;
 
 private final int code;
 // 构造器
 Mode(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 enum Color {
  RED(0),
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

 class Outer {
   public String label;
 }

 class Inner {
   public int depth;
 }

 class Outer {
   public long extra;
 }

 class Last {
   public Boolean done;
 }

