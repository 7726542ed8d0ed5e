using System.Collections.Generic;
/**
由 keywords.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace keywords {
 public enum Values {
  @abstract = 0,
  @as = 1,
  @base = 2,
  @bool = 3,
  @break = 4,
  @byte = 5,
  @case = 6,
  @catch = 7,
  @char = 8,
  @checked = 9,
  @class = 10,
  @const = 11,
  @continue = 12,
  @decimal = 13,
  @default = 14,
  @delegate = 15,
  @do = 16,
  @double = 17,
  @else = 18,
  @enum = 19,
  @event = 20,
  @explicit = 21,
  @extern = 22,
  @false = 23,
  @finally = 24,
  @fixed = 25,
  @float = 26,
  @for = 27,
  @foreach = 28,
  @goto = 29,
  @if = 30,
  @implicit = 31,
  @in = 32,
  @int = 33,
  @interface = 34,
  @internal = 35,
  @is = 36,
  @lock = 37,
  @long = 38,
  @namespace = 39,
  @new = 40,
  @null = 41,
  @object = 42,
  @operator = 43,
  @out = 44,
  @override = 45,
  @params = 46,
  @private = 47,
  @protected = 48,
  @public = 49,
  @readonly = 50,
  @ref = 51,
  @return = 52,
  @sbyte = 53,
  @sealed = 54,
  @short = 55,
  @sizeof = 56,
  @stackalloc = 57,
  @static = 58,
  @string = 59,
  @struct = 60,
  @switch = 61,
  @this = 62,
  @throw = 63,
  @true = 64,
  @try = 65,
  @typeof = 66,
  @uint = 67,
  @ulong = 68,
  @unchecked = 69,
  @unsafe = 70,
  @ushort = 71,
  @using = 72,
  @virtual = 73,
  @void = 74,
  @volatile = 75,
  @while = 76,
  @add = 77,
  @alias = 78,
  @and = 79,
  @ascending = 80,
  @args = 81,
  @async = 82,
  @await = 83,
  @by = 84,
  @descending = 85,
  @dynamic = 86,
  @equals = 87,
  @file = 88,
  @from = 89,
  @get = 90,
  @global = 91,
  @group = 92,
  @init = 93,
  @into = 94,
  @join = 95,
  @let = 96,
  @managed = 97,
  @nameof = 98,
  @nint = 99,
  @not = 100,
  @notnull = 101,
  @nuint = 102,
  @on = 103,
  @or = 104,
  @orderby = 105,
  @partial = 106,
  @record = 107,
  @remove = 108,
  @required = 109,
  @scoped = 110,
  @select = 111,
  @set = 112,
  @unmanaged = 113,
  @value = 114,
  @var = 115,
  @when = 116,
  @where = 117,
  @with = 118,
  @yield = 119,
  @__arglist = 120,
  @__makeref = 121,
  @__reftype = 122,
  @__refvalue = 123,
 }

 [System.Serializable]
 public class AllKeywords {
  public int @abstract;
  public int @as;
  public int @base;
  public int @bool;
  public int @break;
  public int @byte;
  public int @case;
  public int @catch;
  public int @char;
  public int @checked;
  public int @class;
  public int @const;
  public int @continue;
  public int @decimal;
  public int @default;
  public int @delegate;
  public int @do;
  public int @double;
  public int @else;
  public int @enum;
  public int @event;
  public int @explicit;
  public int @extern;
  public int @false;
  public int @finally;
  public int @fixed;
  public int @float;
  public int @for;
  public int @foreach;
  public int @goto;
  public int @if;
  public int @implicit;
  public int @in;
  public int @int;
  public int @interface;
  public int @internal;
  public int @is;
  public int @lock;
  public int @long;
  public int @namespace;
  public int @new;
  public int @null;
  public int @object;
  public int @operator;
  public int @out;
  public int @override;
  public int @params;
  public int @private;
  public int @protected;
  public int @public;
  public int @readonly;
  public int @ref;
  public int @return;
  public int @sbyte;
  public int @sealed;
  public int @short;
  public int @sizeof;
  public int @stackalloc;
  public int @static;
  public int @string;
  public int @struct;
  public int @switch;
  public int @this;
  public int @throw;
  public int @true;
  public int @try;
  public int @typeof;
  public int @uint;
  public int @ulong;
  public int @unchecked;
  public int @unsafe;
  public int @ushort;
  public int @using;
  public int @virtual;
  public int @void;
  public int @volatile;
  public int @while;
  public int @add;
  public int @alias;
  public int @and;
  public int @ascending;
  public int @args;
  public int @async;
  public int @await;
  public int @by;
  public int @descending;
  public int @dynamic;
  public int @equals;
  public int @file;
  public int @from;
  public int @get;
  public int @global;
  public int @group;
  public int @init;
  public int @into;
  public int @join;
  public int @let;
  public int @managed;
  public int @nameof;
  public int @nint;
  public int @not;
  public int @notnull;
  public int @nuint;
  public int @on;
  public int @or;
  public int @orderby;
  public int @partial;
  public int @record;
  public int @remove;
  public int @required;
  public int @scoped;
  public int @select;
  public int @set;
  public int @unmanaged;
  public int @value;
  public int @var;
  public int @when;
  public int @where;
  public int @with;
  public int @yield;
  public int @__arglist;
  public int @__makeref;
  public int @__reftype;
  public int @__refvalue;
 }

 [System.Serializable]
 public class Uses {
  public @var f0;
  public List<@var> r0;
  public @dynamic f1;
  public List<@dynamic> r1;
  public @record f2;
  public List<@record> r2;
  public @partial f3;
  public List<@partial> r3;
  public @nint f4;
  public List<@nint> r4;
  public @async f5;
  public List<@async> r5;
  public @where f6;
  public List<@where> r6;
  public @yield f7;
  public List<@yield> r7;
  public @object f8;
  public List<@object> r8;
  public @event f9;
  public List<@event> r9;
  public @global f10;
  public List<@global> r10;
  public @value f11;
  public List<@value> r11;
 }

 [System.Serializable]
 public class @var {
  public int x;
 }

 [System.Serializable]
 public class @dynamic {
  public int x;
 }

 [System.Serializable]
 public class @record {
  public int x;
 }

 [System.Serializable]
 public class @partial {
  public int x;
 }

 [System.Serializable]
 public class @nint {
  public int x;
 }

 [System.Serializable]
 public class @async {
  public int x;
 }

 [System.Serializable]
 public class @where {
  public int x;
 }

 [System.Serializable]
 public class @yield {
  public int x;
 }

 [System.Serializable]
 public class @object {
  public int x;
 }

 [System.Serializable]
 public class @event {
  public int x;
 }

 [System.Serializable]
 public class @global {
  public int x;
 }

 [System.Serializable]
 public class @value {
  public int x;
 }

}
