package paths;
/**
由 paths.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Saves go to C:\u005cusers\player\saves]
 enum SaveSlot {
  SAVE_SLOT_AUTO(0),
 	;
 
 private final int code;
 // 构造器
 SaveSlot(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ Kept as written: \u005cu0041 is no letter A here, \u005cu000a ends no line, \u005cuuu0022 is no quote]
 enum Escapes {
  ESCAPES_NONE(0),
 	;
 
 private final int code;
 // 构造器
 Escapes(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ Even runs escape nothing: \\u0041 and \\\\users stay; odd runs are mended: \\\u005cu0041 \\\\\u005cusers  In a block comment too: \u005cu    and on the next line \u005cugly ]
 enum Runs {
  RUNS_NONE(0),
 	;
 
 private final int code;
 // 构造器
 Runs(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ A lone backslash at the end \]
 enum Trailing {
  TRAILING_NONE(0),
 	;
 
 private final int code;
 // 构造器
 Trailing(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ Windows\u005cu line end]
 enum Mixed {
  MIXED_NONE(0),
 	;
 
 private final int code;
 // 构造器
 Mixed(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 class Save {
   public int slot;
 }

