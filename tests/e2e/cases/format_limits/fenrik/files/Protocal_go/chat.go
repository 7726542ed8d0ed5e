package game.chat
/**
由 chat.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Channels a message can be sent on.]
 type Channel int32
 const (
  CHANNEL_UNSPECIFIED Channel = 0
  CHANNEL_WORLD Channel = 1
  CHANNEL_GUILD Channel = 2
  CHANNEL_WHISPER Channel = 3
  )

 type ChatMessage struct {
  sender_id   int64
  channel   *Channel
  text   string
  sent_at_ms   int64
 }

