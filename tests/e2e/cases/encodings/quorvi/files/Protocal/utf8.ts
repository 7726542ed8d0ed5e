/**
由 utf8.proto 文件生成 ...
author:kovar 
*/
export namespace game {
 export class Item{
  public id:number;
  public name:string;
 }

}
