package ;
/**
由 edge.proto 文件生成 ...
author:kovar  2024.11.27
*/
 enum NoValues {
 	;
 
 private final int code;
 // 构造器
 NoValues(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ first  second]
 enum Numbers {
  NEG(-1),
  NEG_SPACED(-2),
  HEX(31),
  HEX_UPPER(31),
  LEADING_ZERO(10),
  MAX(9223372036854775807),
  MIN(-9223372036854775808),
  WITH_OPTIONS(5),
 	;
 
 private final int code;
 // 构造器
 Numbers(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[]
 enum BareSlashes {
  BARE(0),
 	;
 
 private final int code;
 // 构造器
 BareSlashes(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ 50% off %s %d ]
 enum Percent {
  P(0),
 	;
 
 private final int code;
 // 构造器
 Percent(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 enum Kind {
  KIND_ZERO(0),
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

 enum Kind {
  OTHER_ZERO(0),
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

 class EmptyMessage {
 }

 class OnlyOthers {
 }

 class InGroup {
   public Boolean g;
 }

 class Types {
   public double ratio;
   public float f;
   public bytes data;
   public uint32 u;
   public sint64 s;
   public fixed32 fx;
   public a.b.C qualified;
   public .a.b.C rooted;
   public a.b.C spaced;
   public Int32 cased;
   public BOOL cased_bool;
   public int ids;
   public String req;
   public long user_id;
   public Numbers num;
   public int message;
   public String option;
   public Inner inner;
   public Types.Inner qualified_inner;
 }

 class Inner {
   public Boolean flag;
 }

 class .base.Options {
   public String tag;
 }

 class Shadow {
 }

 class Inner {
 }

