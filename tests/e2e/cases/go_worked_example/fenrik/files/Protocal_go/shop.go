package demo
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Colour of a thing]
 type Colour int32
 const (
  RED Colour = 0
  GREEN Colour = 1
  )

 type Item struct {
  id   int32
  name   string
  active   bool
  owner   *Person
 }

