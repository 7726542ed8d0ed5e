/**
由 ITEM.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class ITEM{
  public id:number;
 }

}
