using System.Collections.Generic;
/**
由 game.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace game.world {
 //[ The class a hero is born into.  It never changes afterwards.]
 public enum HeroClass {
  WARRIOR = 1,
  MAGE = 2,
  ROGUE = 3,
 }

 //[ How rare an item is.]
 public enum Rarity {
  COMMON = 0,
  RARE = 1,
  LEGENDARY = 2,
 }

 [System.Serializable]
 public class Vector3 {
  public float x;
  public float y;
  public float z;
 }

 [System.Serializable]
 public class Hero {
  public long id;
  public string name;
  public HeroClass @class;
  public int level;
  public Vector3 position;
  public List<Item> inventory;
  public Dictionary<int, int> skill_levels;
 }

 [System.Serializable]
 public class Item {
  public int template_id;
  public Rarity rarity;
  public bool equipped;
 }

 [System.Serializable]
 public class Hero {
  public string guild_name;
  public long guild_id;
 }

}
