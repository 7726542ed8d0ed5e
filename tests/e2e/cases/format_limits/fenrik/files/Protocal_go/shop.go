package shop.api
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Where an order stands in its life.]
 type OrderStatus int32
 const (
  ORDER_STATUS_UNSPECIFIED OrderStatus = 0
  ORDER_STATUS_PLACED OrderStatus = 1
  ORDER_STATUS_PAID OrderStatus = 2
  ORDER_STATUS_SHIPPED OrderStatus = 3
  ORDER_STATUS_CANCELLED OrderStatus = -1
  )

 //[ Means of payment accepted at the till. ]
 type PaymentMethod int32
 const (
  PAYMENT_METHOD_UNSPECIFIED PaymentMethod = 0
  CARD PaymentMethod = 1
  VOUCHER PaymentMethod = 16
  )

 type Money struct {
  currency_code   string
  units   int64
  nanos   int32
 }

 type Product struct {
  id   int64
  title   string
  price   *Money
  tags   string
  in_stock   bool
 }

 type Order struct {
  id   int64
  customer_email   string
  lines   *Line
  status   *OrderStatus
  placed_at   *google.protobuf.Timestamp
 }

 type Line struct {
  product_id   int64
  quantity   int32
  unit_price   *Money
 }

