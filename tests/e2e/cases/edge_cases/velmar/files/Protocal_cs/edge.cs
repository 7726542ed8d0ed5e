using System.Collections.Generic;
/**
由 edge.proto 文件生成 ...
author:kovar  2024.11.27
*/
 public enum NoValues {
 }

 //[ first  second]
 public enum Numbers : long {
  NEG = -1,
  NEG_SPACED = -2,
  HEX = 31,
  HEX_UPPER = 31,
  LEADING_ZERO = 10,
  MAX = 9223372036854775807,
  MIN = -9223372036854775808,
  WITH_OPTIONS = 5,
 }

 //[]
 public enum BareSlashes {
  BARE = 0,
 }

 //[ 50% off %s %d ]
 public enum Percent {
  P = 0,
 }

 public enum Kind {
  KIND_ZERO = 0,
 }

 public enum Kind {
  OTHER_ZERO = 0,
 }

 [System.Serializable]
 public class EmptyMessage {
 }

 [System.Serializable]
 public class OnlyOthers {
  public Dictionary<string, int> counts;
  public string a;
  public int b;
 }

 [System.Serializable]
 public class InGroup {
  public bool g;
 }

 [System.Serializable]
 public class Types {
  public double ratio;
  public float f;
  public byte[] data;
  public uint u;
  public long s;
  public uint fx;
  public a.b.C qualified;
  public global::a.b.C rooted;
  public a.b.C spaced;
  public Int32 cased;
  public BOOL cased_bool;
  public List<int> ids;
  public string req;
  public long user_id;
  public Numbers num;
  public int message;
  public string option;
  public Inner inner;
  public Types.Inner qualified_inner;
 }

 [System.Serializable]
 public class Inner {
  public bool flag;
 }

 [System.Serializable]
 public class base_Options {
  public string tag;
 }

 [System.Serializable]
 public class Shadow {
 }

 [System.Serializable]
 public class Inner {
 }

