/**
由 item.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class item{
  public id:number;
 }

}
