/**
由 order.proto 文件生成 ...
author:kovar 
*/
export namespace demo {
 export enum  Kind {
  KIND_A = 0,
 }

 export enum  Mode {
  MODE_A = 0,
  MODE_B = 1,
 }

 export enum  Color {
  RED = 0,
 }

 export class Outer{
  public label:string;
 }

 export class Inner{
  public depth:number;
 }

 export class Outer{
  public extra:number;
 }

 export class Last{
  public done:boolean;
 }

}
