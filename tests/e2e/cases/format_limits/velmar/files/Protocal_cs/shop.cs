using System.Collections.Generic;
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace shop.api {
 //[ Where an order stands in its life.]
 public enum OrderStatus {
  ORDER_STATUS_UNSPECIFIED = 0,
  ORDER_STATUS_PLACED = 1,
  ORDER_STATUS_PAID = 2,
  ORDER_STATUS_SHIPPED = 3,
  ORDER_STATUS_CANCELLED = -1,
 }

 //[ Means of payment accepted at the till. ]
 public enum PaymentMethod {
  PAYMENT_METHOD_UNSPECIFIED = 0,
  CARD = 1,
  VOUCHER = 16,
 }

 [System.Serializable]
 public class Money {
  public string currency_code;
  public long units;
  public int nanos;
 }

 [System.Serializable]
 public class Product {
  public long id;
  public string title;
  public Money price;
  public List<string> tags;
  public Dictionary<string, string> attributes;
  public bool in_stock;
 }

 [System.Serializable]
 public class Order {
  public long id;
  public string customer_email;
  public List<Line> lines;
  public OrderStatus status;
  public google.protobuf.Timestamp placed_at;
  public PaymentMethod method;
  public string voucher_code;
 }

 [System.Serializable]
 public class Line {
  public long product_id;
  public int quantity;
  public Money unit_price;
 }

}
