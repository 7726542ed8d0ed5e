package shop.api;
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Where an order stands in its life.]
 enum OrderStatus {
  ORDER_STATUS_UNSPECIFIED(0),
  ORDER_STATUS_PLACED(1),
  ORDER_STATUS_PAID(2),
  ORDER_STATUS_SHIPPED(3),
  ORDER_STATUS_CANCELLED(-1),
 	;
 
 private final int code;
 // 构造器
 OrderStatus(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 //[ Means of payment accepted at the till. ]
 enum PaymentMethod {
  PAYMENT_METHOD_UNSPECIFIED(0),
  CARD(1),
  VOUCHER(16),
 	;
 
 private final int code;
 // 构造器
 PaymentMethod(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 class Money {
   public String currency_code;
   public long units;
   public int nanos;
 }

 class Product {
   public long id;
   public String title;
   public Money price;
   public String tags;
   public Boolean in_stock;
 }

 class Order {
   public long id;
   public String customer_email;
   public Line lines;
   public OrderStatus status;
   public google.protobuf.Timestamp placed_at;
 }

 class Line {
   public long product_id;
   public int quantity;
   public Money unit_price;
 }

