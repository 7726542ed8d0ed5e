/**
由 shop.proto 文件生成 ...
author:kovar 
*/
export namespace shop.api {
 export enum  OrderStatus {
  ORDER_STATUS_UNSPECIFIED = 0,
  ORDER_STATUS_PLACED = 1,
  ORDER_STATUS_PAID = 2,
  ORDER_STATUS_SHIPPED = 3,
  ORDER_STATUS_CANCELLED = -1,
 }

 export enum  PaymentMethod {
  PAYMENT_METHOD_UNSPECIFIED = 0,
  CARD = 1,
  VOUCHER = 16,
 }

 export class Money{
  public currency_code:string;
  public units:number;
  public nanos:number;
 }

 export class Product{
  public id:number;
  public title:string;
  public price:Money;
  public tags:string;
  public in_stock:boolean;
 }

 export class Order{
  public id:number;
  public customer_email:string;
  public lines:Line;
  public status:OrderStatus;
  public placed_at:google.protobuf.Timestamp;
 }

 export class Line{
  public product_id:number;
  public quantity:number;
  public unit_price:Money;
 }

}
