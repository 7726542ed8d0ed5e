/**
由 shop.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Order{
  public id:number;
  public note:string;
 }

}
