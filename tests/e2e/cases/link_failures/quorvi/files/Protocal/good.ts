/**
由 good.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Good{
  public id:number;
 }

}
