/**
由 a.b.proto 文件生成 ...
author:kovar 
*/
export namespace names {
 export class Dotted{
  public x:number;
 }

}
