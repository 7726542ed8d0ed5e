package game.chat;
/**
由 chat.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Channels a message can be sent on.]
 enum Channel {
  CHANNEL_UNSPECIFIED(0),
  CHANNEL_WORLD(1),
  CHANNEL_GUILD(2),
  CHANNEL_WHISPER(3),
 	;
 
 private final int code;
 // 构造器
 Channel(int code) {
 	this.code = code;
 }
 // 获取枚举值的代码
 public int GetCode() {
 	return code;
 }
  }

 class ChatMessage {
   public long sender_id;
   public Channel channel;
   public String text;
   public long sent_at_ms;
 }

