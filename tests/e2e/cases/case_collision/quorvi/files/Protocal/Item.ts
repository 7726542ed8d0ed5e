/**
由 Item.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Item{
  public id:number;
 }

}
