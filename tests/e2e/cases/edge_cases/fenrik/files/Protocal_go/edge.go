package 
/**
由 edge.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type NoValues int32
 const (
  )

 //[ first  second]
 type Numbers int32
 const (
  NEG Numbers = -1
  NEG_SPACED Numbers = -2
  HEX Numbers = 31
  HEX_UPPER Numbers = 31
  LEADING_ZERO Numbers = 10
  MAX Numbers = 9223372036854775807
  MIN Numbers = -9223372036854775808
  WITH_OPTIONS Numbers = 5
  )

 //[]
 type BareSlashes int32
 const (
  BARE BareSlashes = 0
  )

 //[ 50% off %s %d ]
 type Percent int32
 const (
  P Percent = 0
  )

 type Kind int32
 const (
  KIND_ZERO Kind = 0
  )

 type Kind int32
 const (
  OTHER_ZERO Kind = 0
  )

 type EmptyMessage struct {
 }

 type OnlyOthers struct {
 }

 type InGroup struct {
  g   bool
 }

 type Types struct {
  ratio   *double
  f   *float
  data   *bytes
  u   *uint32
  s   *sint64
  fx   *fixed32
  qualified   *a.b.C
  rooted   *.a.b.C
  spaced   *a.b.C
  cased   *Int32
  cased_bool   *BOOL
  ids   int32
  req   string
  user_id   int64
  num   *Numbers
  message   int32
  option   string
  inner   *Inner
  qualified_inner   *Types.Inner
 }

 type Inner struct {
  flag   bool
 }

 type .base.Options struct {
  tag   string
 }

 type Shadow struct {
 }

 type Inner struct {
 }

