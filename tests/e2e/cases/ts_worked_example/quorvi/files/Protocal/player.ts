/**
由 player.proto 文件生成 ...
author:kovar 
*/
export namespace demo {
 export enum  State {
  IDLE = 0,
  BUSY = 1,
 }

 export class Player{
  public id:number;
  public name:string;
  public online:boolean;
  public weapon:Item;
 }

}
