import { ConsentPage } from "@/components/auth/ConsentPage";

export default function OAuthConsent() {
  return <ConsentPage />;
}
