/**
由 game.proto 文件生成 ...
author:kovar 
*/
export namespace game.world {
 export enum  HeroClass {
  WARRIOR = 1,
  MAGE = 2,
  ROGUE = 3,
 }

 export enum  Rarity {
  COMMON = 0,
  RARE = 1,
  LEGENDARY = 2,
 }

 export class Vector3{
  public x:float;
  public y:float;
  public z:float;
 }

 export class Hero{
  public id:number;
  public name:string;
  public class:HeroClass;
  public level:number;
  public position:Vector3;
  public inventory:Item;
 }

 export class Item{
  public template_id:number;
  public rarity:Rarity;
  public equipped:boolean;
 }

 export class Hero{
  public guild_name:string;
  public guild_id:number;
 }

}
