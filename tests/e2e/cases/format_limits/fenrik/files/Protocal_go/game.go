package game.world
/**
由 game.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ The class a hero is born into.  It never changes afterwards.]
 type HeroClass int32
 const (
  WARRIOR HeroClass = 1
  MAGE HeroClass = 2
  ROGUE HeroClass = 3
  )

 //[ How rare an item is.]
 type Rarity int32
 const (
  COMMON Rarity = 0
  RARE Rarity = 1
  LEGENDARY Rarity = 2
  )

 type Vector3 struct {
  x   *float
  y   *float
  z   *float
 }

 type Hero struct {
  id   int64
  name   string
  class   *HeroClass
  level   int32
  position   *Vector3
  inventory   *Item
 }

 type Item struct {
  template_id   int32
  rarity   *Rarity
  equipped   bool
 }

 type Hero struct {
  guild_name   string
  guild_id   int64
 }

