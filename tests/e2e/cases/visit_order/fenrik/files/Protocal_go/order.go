package demo
/**
由 order.proto 文件生成 ...
author:kovar  2024.11.27
*/
 type Kind int32
 const (
  KIND_A Kind = 0
  )

 type Mode int32
 const (
  MODE_A Mode = 0
  MODE_B Mode = 1
  )

 type Color int32
 const (
  RED Color = 0
  )

 type Outer struct {
  label   string
 }

 type Inner struct {
  depth   int32
 }

 type Outer struct {
  extra   int64
 }

 type Last struct {
  done   bool
 }

