package crlf;
/**
由 win.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ first line   second]
 enum Mode {
  ON(1),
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

 //[ block    text ]
 enum Other {
  X(0),
 	;
 
 private final int code;
 // 构造器
 Other(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

