import { CallbackPage } from "@/components/auth/CallbackPage";

export default function AuthCallback() {
  return <CallbackPage />;
}
