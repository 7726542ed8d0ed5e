package paths;
/**
由 crlf.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Windows\u005cu and a carriage return]
 enum Crlf {
  CRLF_NONE(0),
 	;
 
 private final int code;
 // 构造器
 Crlf(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

