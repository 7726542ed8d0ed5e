using System.Collections.Generic;
/**
由 names.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace config.@internal.@params {
 //[ A keyword of C# as a name, and what C# refuses]
 public enum @event : long {
  value___ = 0,
  @event = 1,
  HUGE = 4294967296,
  NEG = -9223372036854775808,
 }

 [System.Serializable]
 public class string_table {
  public int string_table_;
  public List<@object> rows;
  public Dictionary<string, @object> by_name;
  public Dictionary<long, global::config.@internal.@params.@event> kinds;
  public byte[] raw;
  public config.@internal.@params.@object parsed;
  public long @base;
  public uint @checked;
  public List<byte[]> blobs;
 }

 [System.Serializable]
 public class @object {
  public ulong @var;
  public int @dynamic;
  public double @record;
  public float @partial;
  public bool @async;
 }

 [System.Serializable]
 public class config_internal_params_object {
  public int extra;
 }

}
