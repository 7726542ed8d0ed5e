package game.world;
/**
由 game.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ The class a hero is born into.  It never changes afterwards.]
 enum HeroClass {
  WARRIOR(1),
  MAGE(2),
  ROGUE(3),
 	;
 
 private final int code;
 // 构造器
 HeroClass(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ How rare an item is.]
 enum Rarity {
  COMMON(0),
  RARE(1),
  LEGENDARY(2),
 	;
 
 private final int code;
 // 构造器
 Rarity(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 class Vector3 {
   public float x;
   public float y;
   public float z;
 }

 class Hero {
   public long id;
   public String name;
   public HeroClass class;
   public int level;
   public Vector3 position;
   public Item inventory;
 }

 class Item {
   public int template_id;
   public Rarity rarity;
   public Boolean equipped;
 }

 class Hero {
   public String guild_name;
   public long guild_id;
 }

