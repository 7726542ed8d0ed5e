/**
由 edge.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export enum  NoValues {
 }

 export enum  Numbers {
  NEG = -1,
  NEG_SPACED = -2,
  HEX = 31,
  HEX_UPPER = 31,
  LEADING_ZERO = 10,
  MAX = 9223372036854775807,
  MIN = -9223372036854775808,
  WITH_OPTIONS = 5,
 }

 export enum  BareSlashes {
  BARE = 0,
 }

 export enum  Percent {
  P = 0,
 }

 export enum  Kind {
  KIND_ZERO = 0,
 }

 export enum  Kind {
  OTHER_ZERO = 0,
 }

 export class EmptyMessage{
 }

 export class OnlyOthers{
 }

 export class InGroup{
  public g:boolean;
 }

 export class Types{
  public ratio:double;
  public f:float;
  public data:bytes;
  public u:uint32;
  public s:sint64;
  public fx:fixed32;
  public qualified:a.b.C;
  public rooted:.a.b.C;
  public spaced:a.b.C;
  public cased:Int32;
  public cased_bool:BOOL;
  public ids:number;
  public req:string;
  public user_id:number;
  public num:Numbers;
  public message:number;
  public option:string;
  public inner:Inner;
  public qualified_inner:Types.Inner;
 }

 export class Inner{
  public flag:boolean;
 }

 export class .base.Options{
  public tag:string;
 }

 export class Shadow{
 }

 export class Inner{
 }

}
